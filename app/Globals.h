#pragma once

// Process-wide game state, exported unmangled as plain 32-bit integers.
extern "C" {
extern int MUSIC;  // sound switch: 1 = music and effects on, 0 = off
extern int HINTS;  // hint count read from the store at launch
extern int SCORE;
extern int HOUR;
extern int MINUTE;
extern int SECOUND;
extern int LEVELSELECT;
extern int COMPLTEDLEVEL;
extern int LCMPLT;
}
