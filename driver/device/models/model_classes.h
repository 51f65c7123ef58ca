// The model classes a build can register, found by class name.
#pragma once

class CScanner;

typedef CScanner* (*CreateScannerFunc)();

// The static Create of the model class named szClassName; null for an unknown name.
CreateScannerFunc FindModelFactory(const char* szClassName);
