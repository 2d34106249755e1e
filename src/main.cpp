#include "lib/platform/gtk_application.h"

int main(int argc, char** argv) { return rdk::run(argc, argv); }
