#pragma once

#include <QProxyStyle>

// The application style: the platform's, without focus rectangles.
class AppProxyStyle : public QProxyStyle {
public:
    AppProxyStyle();
    ~AppProxyStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
