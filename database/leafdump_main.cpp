// leafdump -- lists the records of a Pilot database file (not yet written).
int main() { return 0; }
