// mime_test_support.cpp - the scripted sinks of the MIME tests, built into this suite too.
#include "../mime/test_support.cpp"
