// The shared library exports the library's functions and classes; its code
// lives in the layer archives linked in whole.
namespace tessaral {
const char* LibraryName() { return "Tessaral"; }
}  // namespace tessaral
