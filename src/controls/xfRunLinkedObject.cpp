/*
 * Hands the viewport's linked field text and field format to the environment for execution, and
 * reduces any nonzero result to 1.
 */
#include "xfRunLinkedObject.h"

#include "xfFieldViewport.h"
#include "za400UIEnvironmentControl.h"

int xfRunLinkedObject(xfFieldViewport& viewport) {
    const std::wstring value = viewport.GetLinkedFieldText();
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (value.empty() || environment == nullptr) {
        return 0;
    }
    return environment->ExecuteObject(value, viewport.GetFieldFormat()) != 0 ? 1 : 0;
}
