// One-time initialisation of the engine's process-wide tables and libraries.
#pragma once

// Initialises the chess core and every engine unit once; safe to call many
// times and from several threads.
void InitEngineUnits();
