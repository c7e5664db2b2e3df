/* No code of its own: the shared library is MuPDF's static archives, linked whole. */
