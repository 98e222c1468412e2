/*
 * Draws a picture borrowed from the dxSkin cache, so the pointer holds only until the skin is
 * closed; Paint ignores the control's right and bottom edges.
 */
#include "setup/dx/dxImage.h"

#include "setup/dx/Image.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxSkin.h"

dxControl* dxImage::HitTest(int, int)
{
    return nullptr;
}

void dxImage::SetAttribute(uint32_t hash, const char* value)
{
    if (hash == "src"_dxh)
        m_image = dxSkin::Instance().LoadImage(value);
}

void dxImage::Paint(dxDC& dc, const dxRect&)
{
    if (m_image)
        m_image->Draw(dc, m_rect.left, m_rect.top, m_image->Width(), m_image->Height(), m_image->Width(),
                      m_image->Height());
}
