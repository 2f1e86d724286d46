// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Gives the program's own widgets their face for screen readers: the status
// strip is a status bar named by its text, the view's picture a decoration
// (an image with no name), the main frame a window, the progress indicator
// a progress bar with its percent as value. The widgets install it when
// they are made; installing it again changes nothing.
void InstallAccessibility();
