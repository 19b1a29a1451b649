#pragma once

namespace kovra::test
{
/** Moves the pointer to the screen's far corner, where no test opens a window. */
void parkPointerInTheFarCorner();
} // namespace kovra::test
