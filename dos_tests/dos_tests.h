#pragma once
// The tests of the DOS test menu. Each starts on a clear screen and writes from row 3.

void InfoTest();
void EnvironmentTest();
void FileNameTest();
void FileFindTest();
void ExecutionTest();
void InterruptTest();
