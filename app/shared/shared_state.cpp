// The variables that every part of the program shares: panel handles, exit and run
// flags, the driver session and the instrument title.
#include "app/shared/shared.h"

int32_t mainPanel = 0;
int32_t selectPanel = 0;
int32_t aboutPanel = 0;
int32_t menuBar = 0;
int32_t FlagExit = 0;
int32_t Run = 0;
uint32_t vi = 0;
char TitleMsg[64] = "Мультиметр VK-9";
