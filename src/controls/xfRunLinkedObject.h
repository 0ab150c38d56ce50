#pragma once
// What a click on a picture or a link runs: the object reference the field's value names (or the value
// of the field its keyword 2202 names), through the environment's object execution.
class xfFieldViewport;

// 1 when the reference was not empty and ran, else 0.
int xfRunLinkedObject(xfFieldViewport& viewport);
