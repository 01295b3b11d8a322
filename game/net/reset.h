// A network game over (played, refused, given up): the network let go and
// every network module back to its start, so that the next network game of
// the run connects and plays as the first did.
#pragma once

// MULTI_shutDown (the socket closed, the blocks freed), then each module's
// own reset: the IPX transport, the connection and its passes, the state
// packets, the agreement, the map's step, the lockstep; and the emulated
// PC's driver, which leaves the relay's room (and stops a relay run here).
void MULTI_resetNetwork();
