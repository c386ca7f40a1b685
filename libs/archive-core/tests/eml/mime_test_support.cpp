// mime_test_support.cpp - the MIME tests' helpers (the Python MIME check above all), built into this suite too.
#include "../mime/test_support.cpp"
