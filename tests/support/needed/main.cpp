// A program that needs Qt Network only through a library of its own: the load-time check must see
// through that library.
int NetworkUserSocketState();

int main() {
    return NetworkUserSocketState();
}
