#include "app/instanceguard.h"

namespace tess {

struct TInstanceGuard::TState {};

TInstanceGuard::TInstanceGuard(std::string ProgramPath) : FProgramPath(std::move(ProgramPath)) {}
TInstanceGuard::~TInstanceGuard() = default;

bool TInstanceGuard::CheckPreviousInstance(int) { return false; }

} // namespace tess
