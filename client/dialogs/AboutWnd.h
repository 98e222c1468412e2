#pragma once

#include "client/framework/BaseWnd.h"

class QLabel;

// "关于Orvan": the product's version, the program's build time in the title,
// the legal notice and a link to the product's web site. At most one exists;
// closing frees it.
class AboutWnd : public BaseWnd {
    Q_OBJECT
public:
    static AboutWnd* instance(bool create);
    ~AboutWnd() override;

    // When this program was compiled, "yyyy-MM-dd hh:mm:ss".
    static QString buildTime();

private:
    AboutWnd();

    QLabel* m_labelLogo = nullptr;
    QLabel* m_labelLink = nullptr;
    QLabel* m_labelVersion = nullptr;
};
