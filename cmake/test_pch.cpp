// Holds the precompiled GoogleTest and GoogleMock headers that every test program reuses.
int main() { return 0; }
