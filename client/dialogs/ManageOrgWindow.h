#pragma once

#include "client/dialogs/OrgWebWindow.h"

// "管理组织": the organisation administration pages. At most one exists;
// closing frees it, so the next one loads with the login's current token.
class ManageOrgWindow : public OrgWebWindow {
    Q_OBJECT
public:
    static ManageOrgWindow* instance(bool create);
    ~ManageOrgWindow() override;

private slots:
    void slotloadFinished(bool ok);
    void slotlinkHovered(const QString& url);

private:
    ManageOrgWindow();
};
