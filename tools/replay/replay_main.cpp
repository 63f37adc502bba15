// pelora-replay [--shots DIR] SCRIPT: the game's own frames, driven by a
// script of mouse readings, one row of state per frame on standard output.
// TODO(replay)
int main() { return 0; }
