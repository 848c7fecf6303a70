#pragma once

class FMovarin;

// Makes every change of the worker box check that the worker program lies in the install
// folder, helping the user to put it there when it does not; the box is then cleared again,
// without the check running a second time.
void installWorkerProgramCheck(FMovarin &form);
