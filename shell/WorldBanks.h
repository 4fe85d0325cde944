#pragma once

class LevelSet;
class TexCoordAnimator;

// The nine world banks of the game: bank b is the level set of world b (0 Sideshow, 1 Western,
// 2 Oriental, 3 Space, 4 Dino, 5 Egypt, 6 Ghost, 7 Medieval, 8 Sea). Profiles take every level
// count from these sets. The asset loader fills them (it owns the sets, compacted so levels
// 0..count-1 are the occupied slots); they stay null until it has, and a null bank counts as a
// bank of no levels. Main thread only, read after the loader is done.
constexpr int kWorldBankCount = 9;
extern LevelSet* gWorldSets[kWorldBankCount];

// The user level set being played from the front end (play mode 2), which the editor profile
// plays as its one bank; null when none. Not owned.
extern LevelSet* gPlayedLevelSet;

// The shared environment-mapping animator of the special helmet and uniform (item 10); made by
// the asset loader, which holds its reference. Null until then.
extern TexCoordAnimator* gEnvMapper;

// Level count of world bank b; 0 outside 0..8 or while the bank is not loaded.
int worldBankLevelCount(int bank);
