// Keeps the library non-empty while its parts are added.
namespace OHelper {
int UtilLibraryVersion() { return 1; }
}  // namespace OHelper
