#pragma once
// The messages of host answers, in the order they arrived. The list owns them; a consumer that takes one
// out (RemoveAt) owns it from then on.
#include "xfKestrav400Message.h"
#include "xfObjectArray.h"

class xfKestrav400MessageList : public xfObjectArray<xfKestrav400Message> {};
