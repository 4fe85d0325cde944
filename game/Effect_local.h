#pragma once

// Lets go of the bat's models held by the drawing's placement nodes (setPlayDrawResources).
void detachBatModels();
