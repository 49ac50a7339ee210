#pragma once
// Keeps the GL driver that a new context loaded mapped until the process ends.

namespace nme {

// The end of a run unloads the driver (SDL_Quit, eglTerminate); leak reports made at exit then
// cannot name it, nor can suppressions match it. Sanitizer builds keep it loaded; elsewhere this
// does nothing.
void keepGlDriverMapped();

}  // namespace nme
