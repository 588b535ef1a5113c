# The Win32 front end and veridon.exe.
