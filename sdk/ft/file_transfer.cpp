#include "sdk/ft/file_transfer.h"

namespace ov {
namespace ft {

FileTransferEventHandler::~FileTransferEventHandler() = default;

} // namespace ft
} // namespace ov
