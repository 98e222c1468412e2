/*
 * Takes system-wide hot keys from the X server and recognises their presses. grab() turns a hot
 * key into a keycode and a modifier mask, grabs it once per lock-key state and records it in
 * m_grabs; pressedKey() strips the lock bits from an event and looks up the rest there. The
 * constructor reads the Num Lock bit once and both paths rely on it, so the object must be made
 * after the application object.
 */
#include "client/app/X11KeyGrab.h"

#include <QGuiApplication>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t* connection()
{
    // A null result means that nothing can be grabbed or released, and the callers check for it
    // before they use QX11Info.
    if (!QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return QX11Info::connection();
}

// Translates bit by bit: shift and control, 4 + 2, become the X mask 1 + 4 = 5. Alt is taken to be
// Mod1.
uint16_t modifiersOf(int flags)
{
    uint16_t modifiers = 0;
    if (flags & X11KeyGrab::kShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (flags & X11KeyGrab::kControl)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (flags & X11KeyGrab::kAlt)
        modifiers |= XCB_MOD_MASK_1;
    return modifiers;
}

// The key symbol of a letter or digit key code (the key's unshifted symbol).
KeySym keySymOf(int key)
{
    if (key >= 'A' && key <= 'Z')
        return KeySym(XK_a + (key - 'A'));
    if (key >= '0' && key <= '9')
        return KeySym(XK_0 + (key - '0'));
    return NoSymbol;
}

// The modifier bit that Num Lock sets; 0 when no modifier holds it.
uint16_t numLockMaskOf(Display* display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    uint16_t mask = 0;
    // The map has one row of max_keypermod keycodes for each of the eight modifiers. Num Lock in
    // row 4 (Mod2) gives 1 << 4 = 16. Unused slots hold 0, so without the numLock test a keyboard
    // lacking that key would match them.
    for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = uint16_t(1 << modifier);
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11KeyGrab::X11KeyGrab()
{
    if (connection())
        m_numLockMask = numLockMaskOf(QX11Info::display());
}

X11KeyGrab::~X11KeyGrab()
{
    if (!connection())
        return;
    for (const Grab& grab : m_grabs)
        ungrabVariants(grab);
    // The ungrab requests are only buffered until this sends them.
    xcb_flush(connection());
}

QList<uint16_t> X11KeyGrab::lockVariants() const
{
    // A passive grab matches the modifier state exactly, so each lock state needs its own. With
    // Num Lock on Mod2 the list is 0, 2, 16, 18.
    QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

bool X11KeyGrab::grab(const HotKey& key)
{
    xcb_connection_t* xcb = connection();
    const KeySym symbol = keySymOf(key.second);
    if (!xcb || symbol == NoSymbol)
        return false;
    const KeyCode keycode = XKeysymToKeycode(QX11Info::display(), symbol);
    // Zero means that no key of the current layout gives this symbol.
    if (!keycode)
        return false;
    const Grab grab{key, keycode, modifiersOf(key.first)};
    if (!grabVariants(grab))
        return false;
    m_grabs.append(grab);
    return true;
}

// All variants or none: a refused one releases those taken before it.
bool X11KeyGrab::grabVariants(const Grab& grab) const
{
    xcb_connection_t* xcb = connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    for (uint16_t lock : lockVariants()) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(xcb, 1, root, uint16_t(grab.modifiers | lock), grab.keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer, so a refusal is known here and not later as a stray error
        // event. The error block is the caller's to free.
        if (xcb_generic_error_t* error = xcb_request_check(xcb, cookie)) {
            std::free(error);
            ungrabVariants(grab);
            return false;
        }
    }
    return true;
}

void X11KeyGrab::ungrabVariants(const Grab& grab) const
{
    xcb_connection_t* xcb = connection();
    // Only queues the requests; ungrab() and the destructor flush them.
    for (uint16_t lock : lockVariants())
        xcb_ungrab_key(xcb, grab.keycode, QX11Info::appRootWindow(), uint16_t(grab.modifiers | lock));
}

void X11KeyGrab::ungrab(const HotKey& key)
{
    for (int i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs[i].key != key)
            continue;
        if (connection()) {
            ungrabVariants(m_grabs[i]);
            xcb_flush(connection());
        }
        // Removal shifts the later entries, which does no harm because the loop ends here.
        m_grabs.removeAt(i);
        return;
    }
}

bool X11KeyGrab::pressedKey(const void* xcbEvent, HotKey& key) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks an event sent by another client; it is masked off so that it does not hide
    // the type.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(xcbEvent);
    // Key modifiers only: held mouse buttons and the lock keys do not count.
    const uint16_t modifiers = press->state & 0xff & ~(XCB_MOD_MASK_LOCK | m_numLockMask);
    for (const Grab& grab : m_grabs) {
        // Control and Alt with Num Lock on Mod2 arrive as 4 + 8 + 16 = 28; without the lock bits
        // 12 is left, which is the mask that grab() stored.
        if (grab.keycode == press->detail && grab.modifiers == modifiers) {
            key = grab.key;
            return true;
        }
    }
    return false;
}
