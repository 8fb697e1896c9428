#pragma once
// Every window family of the program, registered with the window openers (ui/windows.h).

namespace Windows {

// Registers every family once (start-up; tests that open windows by class name).
void registerAll();

} // namespace Windows
