#pragma once
// Placement of the library's start-up code. The start hooks run once, right
// after the program's static initialisers; placed in the same part of the
// program file as those, they share code pages the start reads anyway instead
// of each faulting in a page of its own.

#define RD_START_CODE [[gnu::section(".text.startup.rd")]]
