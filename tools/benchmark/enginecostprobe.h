// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain C interface to one engine tree's held chords and steal, built
// into a shared library of its own (with the engine linked in and nothing
// else of it visible), so that engine_cost_compare can load two engine
// trees into one process and time them block for block in turns.

#ifdef __cplusplus
extern "C" {
#endif

// The SIMD target the library's voice lanes run.
const char* zembrelProbeLaneTarget(void);

// A held chord from its note-on: voices 1..32; scalar 0 for the engine in
// lanes, 1 for the scalar reference; patch "default", "heavy" or the path of
// a preset text. Null when the patch cannot be read (the message then in
// zembrelProbeError).
void* zembrelProbeChordStart(int scalar, const char* patch, int voices);
// The next block's nanoseconds, or a negative number once a voice is silent
// (HeldChord::timeNextBlock).
double zembrelProbeChordBlock(void* chord);
void zembrelProbeChordEnd(void* chord);
const char* zembrelProbeError(void);

// One round of the 32-note steal in a fresh engine (timeStealBurst).
void zembrelProbeSteal(int scalar, double* plainBlock, double* worstBlock);

#ifdef __cplusplus
}
#endif
