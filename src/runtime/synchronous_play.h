#pragma once

// A synchronous server ends each cycle with "(think)" and waits for every player's
// "(done)": the players decide as they parse it, and no clock ticks. Runs until the server
// has been silent for longer than it ever waits for a slow player (1.25 s), twice over,
// and at least twenty cycles. The external timer, a real-time clock, cannot drive such a
// player: asking for it is a fatal error.
void RunSynchronous();
