// Resource and control ids of ZuvoRobot.exe, one list for every window of the program.
#pragma once

#define IDI_PROGRAM 1

// Login window.
#define IDC_LOGIN_BACKGROUND 1001
#define IDC_LOGIN_PROGRESS 1002
#define IDC_LOGIN_ACCOUNT 1003
#define IDC_LOGIN_ACCOUNT_ARROW 1004
#define IDC_LOGIN_PASSWORD 1005
#define IDC_LOGIN_REGISTER 1006
#define IDC_LOGIN_FIND_PASSWORD 1007
#define IDC_LOGIN_STATUS_MENU 1008
#define IDC_LOGIN_STATUS_PICTURE 1009
#define IDC_LOGIN_REMEMBER 1010
#define IDC_LOGIN_AUTO_LOGIN 1011
#define IDC_LOGIN_BUTTON 1012
#define IDC_LOGIN_MINIMISE 1013
#define IDC_LOGIN_CLOSE 1014

// Menu items of the login window: the status menu (item = base + status) and the tray menu.
#define IDM_LOGIN_STATUS_BASE 1100
#define IDM_TRAY_OPEN 1110
#define IDM_TRAY_ABOUT 1111
#define IDM_TRAY_EXIT 1112

// Account drop-down.
#define IDC_DROPDOWN_LIST 1201
#define IDM_DROPDOWN_REMOVE 1210
#define IDM_DROPDOWN_REMOVE_WITH_DATA 1211

// Captcha window.
#define IDC_CAPTCHA_LABEL 1301
#define IDC_CAPTCHA_PICTURE 1302
#define IDC_CAPTCHA_ENTRY 1303
#define IDC_CAPTCHA_NEW_PICTURE 1304

// Account-protection window.
#define IDC_PROTECTION_PICTURE 1401
#define IDC_PROTECTION_RESTORE 1402
