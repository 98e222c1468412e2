/*
 * Swaps the shell handler and restores it; nested recorders must end in reverse order.
 */
#include "testing/gui/ShellRecorder.h"

namespace ovtest {

ShellRecorder::ShellRecorder() : m_previous(setShellHandler(this)) {}

ShellRecorder::~ShellRecorder()
{
    setShellHandler(m_previous);
}

} // namespace ovtest
