// Thread priorities: the one word the store's background reading needs from the system. A thread that
// works ahead of the user asks for a lower priority, so the window's own thread always goes first.
#pragma once

// Lowers the calling thread's scheduling priority (a higher nice value, this thread alone). Quietly
// does nothing where the system refuses.
void LowerThisThreadPriority();
// Whether the calling thread has asked for the lower priority: work it hands to another process
// (a picture's decode) runs there at the same lower priority.
bool ThisThreadPriorityLowered();
