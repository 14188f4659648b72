// Display start-up and shut-down, and which machine this is.
#pragma once
#include <cstdint>

extern int16_t machineType;       // 0 none, 95, 100 or 200: set by GraphicsInit
extern int16_t ResidentStarted;   // 1 once GraphicsInit has tried to run CGAGRAPH

int16_t GraphicsPresent();
int16_t GraphicsMode();
uint16_t TextMode();
int16_t MachineType();
int16_t GraphicsInit(int16_t enter);
void GraphicsExit(int16_t leave);

// Test seam: the state as the program starts.
void ResetDisplayState();
