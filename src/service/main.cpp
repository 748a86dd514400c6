/*
 * Prepares the process, then returns the service program's result as exit status.
 */
#include "common/process_setup.h"
#include "windows/service_shell.h"

int main() {
  lumvik::prepareProcess();
  return lumvik::runServiceProgram();
}
