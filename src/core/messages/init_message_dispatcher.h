#pragma once
// The start-up step that gives the message dispatcher its memory: the
// handler table's block comes from MemAlloc and is never given back.
bool InitMessageDispatcher();
