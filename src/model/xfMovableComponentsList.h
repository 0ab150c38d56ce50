#pragma once
// The movable components (popup forms and floating views) a format view has let go of: the job keeps
// them until it is safe to delete them, since one may still be running the code that asked for its
// removal. The list owns its elements and deletes each through its own destructor.
#include "xfObjectArray.h"

class xfMovableComponent {
public:
    virtual ~xfMovableComponent() = default;
};

class xfMovableComponentsList : public xfObjectArray<xfMovableComponent> {};
