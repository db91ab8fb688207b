/* Identifiers of Ruvo's resources, shared by the resource script and the program. */
#ifndef RUVO_RESOURCE_H
#define RUVO_RESOURCE_H

/* The main menu. */
#define IDR_MENU 100

/* Commands of the main menu. */
#define IDM_EXIT 101
#define IDM_START1 102
#define IDM_START2 103
#define IDM_SAVE 104
#define IDM_ABOUT 106
#define IDM_LOAD 107
#define IDM_HELP 108
#define IDM_SOLUTION1 109
#define IDM_SOLUTION2 110

/* Texts of the message boxes. */
#define IDS_ASKSAVE 2
#define IDS_NOMOUSE 3
#define IDS_SOLVED 4
#define IDS_SAVEFAILED 5

/* Controls of the About box. */
#define IDC_VERSION 10
#define IDC_MAKER 20

/* The program icon and the key piece's picture. */
#define IDI_RUVO 200
#define IDB_KEY 300

#endif /* RUVO_RESOURCE_H */
