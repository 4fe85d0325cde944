#pragma once

#include <string>

// Draws the shell's services headless over the world map as the game draws a front-end frame:
// the globe in the 3D pass, the UI tree and the tooltip in the overlay. From the built data
// folder dataDir (ui/ui.uie, models/themes.gd), into outDir: message1.png, message2.png,
// message3.png (the box with one, two and three buttons, the pointer on the first), tooltip.png,
// popup.png (a popup list, the pointer on its second row) and flight.png (a world's title
// during a flight). False with error set when the data does not load or a frame fails.
bool renderShellShots(const std::string& dataDir, const std::string& outDir, std::string& error);
