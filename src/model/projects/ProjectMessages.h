// Messages about projects that several subsystems show the same way. Main thread.
#pragma once

namespace halmora::model
{
// "Could not open new project" (a new project for a conversion or a result could not be made).
void ShowCannotOpenNewProjectMessage();
} // namespace halmora::model
