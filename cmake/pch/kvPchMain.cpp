// The program that builds a precompiled header set for the test programs that reuse it; it does nothing.
int main() { return 0; }
