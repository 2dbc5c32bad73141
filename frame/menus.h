#pragma once
// The three menus: each draws itself, reads one key and runs the chosen item, until "0" or Esc.

void MainMenu();
void CrtTestMenu();
void DosTestMenu();
