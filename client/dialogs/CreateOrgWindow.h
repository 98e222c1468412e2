#pragma once

#include "client/dialogs/OrgWebWindow.h"

// "创建组织": the web server's page for creating an organisation. At most one
// exists; closing frees it.
class CreateOrgWindow : public OrgWebWindow {
    Q_OBJECT
public:
    static CreateOrgWindow* instance(bool create);
    ~CreateOrgWindow() override;

private:
    CreateOrgWindow();
};
