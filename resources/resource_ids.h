// Numeric resource identifiers shared by resources.rc and the program code.
#ifndef ZENDREL_RESOURCE_IDS_H
#define ZENDREL_RESOURCE_IDS_H

#define IDI_APP_ICON 101

#endif
