/*
 * Hands primitives on to the platform's style, except the focus rectangle, which is dropped by
 * returning before anything is drawn.
 */
#include "client/framework/AppProxyStyle.h"

AppProxyStyle::AppProxyStyle() : QProxyStyle(nullptr) {}

AppProxyStyle::~AppProxyStyle() = default;

void AppProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == QStyle::PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
