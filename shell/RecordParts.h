#pragma once

struct GameParts;

// Puts the records' halves of the shut-down into parts: releaseProfiles frees the profile list
// (storing the current player's name as the default profile), saveSettings writes the game
// settings and the high-score table. The game object frees the profiles before it saves the
// level records and saves the settings last, so the default profile written is the player who
// was current at exit.
void addRecordParts(GameParts& parts);
