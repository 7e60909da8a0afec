// The interface word table: its texts and the look-up with the English
// fallback. The words are listed one index to a row, a column per
// language, so a word's translations stay side by side.
#include "imaging/core/px_localized_words.h"

#include <array>
#include <utility>

#include "platform/rtl/sysutils.h"

namespace imaging {

namespace {

// Column count of kWords, one per language from msEnglish through msPolish, so column Language -
// msEnglish holds that language's words. Languages between msPolish and msUser have no column and
// only get text through SetLocalizedWord.
constexpr Integer kTranslatedLanguages = msPolish;  // msEnglish .. msPolish
// Row count of the run-time table: every language InTable accepts, from msEnglish through msUser.
// Rows past msPolish start empty, so look-ups in them fall back to English until SetLocalizedWord
// fills them.
constexpr Integer kTableLanguages = msUser;         // msEnglish .. msUser

// Columns in the order of TMsgLanguage from msEnglish; nullptr is a word
// the language leaves to the English one.
// clang-format off
constexpr const char* kWords[kLocalizedWordCount][kTranslatedLanguages] = {
//             English, Italian, German, Spanish, French, Portuguese, Greek, Russian, Dutch, Swedish, Polish
    /*   0 */ {"Preview", "Anteprima", "Vorschau", "Vista Previa", "Prévisualisation", "Visualizar", "Προεπισκόπηση", "Просмотр", "Voorbeeld", "Granska", "Podgląd"},
    /*   1 */ {"Original", "Originale", "Original", "Original", "Original", "Original", "Πρωτότυπο", "Оригинал", "Origineel", "Original", "Oryginał"},
    /*   2 */ {"Result", "Risultato", "Ergebnis", "Resultado", "Résultat", "Resultado", "Αποτέλεσμα", "Результат", "Resultaat", "Resultat", "Wynik"},
    /*   3 */ {"OK", "OK", "OK", "Aceptar", "Ok", "OK", "OK", "OK", "OK", "OK", "OK"},
    /*   4 */ {"Cancel", "Annulla", "Abbrechen", "Cancelar", "Annuler", "Cancelar", "Άκυρο", "Отмена", "Annuleren", "Avbryt", "Anuluj"},
    /*   5 */ {"Lock preview", "Blocca anteprima", "Vorschau sperren", "Bloquear vista previa", "Verrouiller l'aperçu", "Bloquear visualização", "Κλείδωμα προεπισκόπησης", "Закрепить просмотр", "Voorbeeld vergrendelen", "Lås förhandsgranskning", "Zablokuj podgląd"},
    /*   6 */ {"Copy Result to Original", "Copia risultato su originale", "Ergebnis ins Original kopieren", "Copiar resultado en original", "Copier le résultat dans l'original", "Copiar resultado para o original", "Αντιγραφή αποτελέσματος στο πρωτότυπο", "Копировать результат в оригинал", "Resultaat naar origineel kopiëren", "Kopiera resultat till original", "Kopiuj wynik do oryginału"},
    /*   7 */ {"Contrast", "Contrasto", "Kontrast", "Contraste", "Contraste", "Contraste", "Αντίθεση", "Контраст", "Contrast", "Kontrast", "Kontrast"},
    /*   8 */ {"Brightness", "Luminosità", "Helligkeit", "Brillo", "Luminosité", "Brilho", "Φωτεινότητα", "Яркость", "Helderheid", "Ljusstyrka", "Jasność"},
    /*   9 */ {"Hue", "Tonalità", "Farbton", "Tono", "Teinte", "Matiz", "Απόχρωση", "Оттенок", "Tint", "Nyans", "Odcień"},
    /*  10 */ {"Saturation", "Saturazione", "Sättigung", "Saturación", "Saturation", "Saturação", "Κορεσμός", "Насыщенность", "Verzadiging", "Mättnad", "Nasycenie"},
    /*  11 */ {"Value", "Valore", "Wert", "Valor", "Valeur", "Valor", "Τιμή", "Значение", "Waarde", "Värde", "Wartość"},
    /*  12 */ {"Base color", "Colore base", "Grundfarbe", "Color base", "Couleur de base", "Cor base", "Βασικό χρώμα", "Базовый цвет", "Basiskleur", "Grundfärg", "Kolor bazowy"},
    /*  13 */ {"New color", "Nuovo colore", "Neue Farbe", "Color nuevo", "Nouvelle couleur", "Nova cor", "Νέο χρώμα", "Новый цвет", "Nieuwe kleur", "Ny färg", "Nowy kolor"},
    /*  14 */ {"Luminosity", "Luminanza", "Luminanz", "Luminosidad", "Luminance", "Luminosidade", "Λαμπρότητα", "Светимость", "Lichtsterkte", "Luminans", "Luminancja"},
    /*  15 */ {"Red", "Rosso", "Rot", "Rojo", "Rouge", "Vermelho", "Κόκκινο", "Красный", "Rood", "Röd", "Czerwony"},
    /*  16 */ {"Green", "Verde", "Grün", "Verde", "Vert", "Verde", "Πράσινο", "Зелёный", "Groen", "Grön", "Zielony"},
    /*  17 */ {"Blue", "Blu", "Blau", "Azul", "Bleu", "Azul", "Μπλε", "Синий", "Blauw", "Blå", "Niebieski"},
    /*  18 */ {"Filter values", "Valori filtro", "Filterwerte", "Valores del filtro", "Valeurs du filtre", "Valores do filtro", "Τιμές φίλτρου", "Значения фильтра", "Filterwaarden", "Filtervärden", "Wartości filtra"},
    /*  19 */ {"Presets", "Predefiniti", "Vorgaben", "Predefinidos", "Préréglages", "Predefinições", "Προεπιλογές", "Наборы", "Voorinstellingen", "Förinställningar", "Ustawienia wstępne"},
    /*  20 */ {"Divisor", "Divisore", "Teiler", "Divisor", "Diviseur", "Divisor", "Διαιρέτης", "Делитель", "Deler", "Divisor", "Dzielnik"},
    /*  21 */ {"Load", "Carica", "Laden", "Cargar", "Charger", "Carregar", "Φόρτωση", "Загрузить", "Laden", "Läs in", "Wczytaj"},
    /*  22 */ {"Save", "Salva", "Speichern", "Guardar", "Enregistrer", "Salvar", "Αποθήκευση", "Сохранить", "Opslaan", "Spara", "Zapisz"},
    /*  23 */ {"Equalization", "Equalizzazione", "Ausgleich", "Ecualización", "Égalisation", "Equalização", "Εξισορρόπηση", "Выравнивание", "Egalisatie", "Utjämning", "Wyrównanie"},
    /*  24 */ {"Threshold", "Soglia", "Schwellenwert", "Umbral", "Seuil", "Limiar", "Κατώφλι", "Порог", "Drempel", "Tröskel", "Próg"},
    /*  25 */ {"Equalize", "Equalizza", "Ausgleichen", "Ecualizar", "Égaliser", "Equalizar", "Εξίσωση", "Выровнять", "Egaliseren", "Utjämna", "Wyrównaj"},
    /*  26 */ {"Histogram", "Istogramma", "Histogramm", "Histograma", "Histogramme", "Histograma", "Ιστόγραμμα", "Гистограмма", "Histogram", "Histogram", "Histogram"},
    /*  27 */ {"Gray", "Grigio", "Grau", "Gris", "Gris", "Cinza", "Γκρι", "Серый", "Grijs", "Grå", "Szary"},
    /*  28 */ {"Light", "Luce", "Licht", "Luz", "Lumière", "Luz", "Φως", "Свет", "Licht", "Ljus", "Światło"},
    /*  29 */ {"Left", "Sinistra", "Links", "Izquierda", "Gauche", "Esquerda", "Αριστερά", "Слева", "Links", "Vänster", "Od lewej"},
    /*  30 */ {"Top", "Alto", "Oben", "Arriba", "Haut", "Topo", "Πάνω", "Сверху", "Boven", "Överkant", "Od góry"},
    /*  31 */ {"Width", "Larghezza", "Breite", "Ancho", "Largeur", "Largura", "Πλάτος", "Ширина", "Breedte", "Bredd", "Szerokość"},
    /*  32 */ {"Height", "Altezza", "Höhe", "Alto", "Hauteur", "Altura", "Ύψος", "Высота", "Hoogte", "Höjd", "Wysokość"},
    /*  33 */ {"Color", "Colore", "Farbe", "Color", "Couleur", "Cor", "Χρώμα", "Цвет", "Kleur", "Färg", "Kolor"},
    /*  34 */ {"Original image quantity", "Quantità immagine originale", "Anteil des Originalbilds", "Cantidad de imagen original", "Quantité d'image originale", "Quantidade da imagem original", "Ποσότητα αρχικής εικόνας", "Доля исходного изображения", "Aandeel originele afbeelding", "Andel originalbild", "Udział obrazu oryginalnego"},
    /*  35 */ {"Lens", "Lente", "Linse", "Lente", "Lentille", "Lente", "Φακός", "Линза", "Lens", "Lins", "Soczewka"},
    /*  36 */ {"Refraction", "Rifrazione", "Brechung", "Refracción", "Réfraction", "Refração", "Διάθλαση", "Преломление", "Breking", "Brytning", "Załamanie"},
    /*  37 */ {"Parameters Preview", "Anteprima parametri", "Parametervorschau", "Vista previa de parámetros", "Aperçu des paramètres", "Visualização dos parâmetros", "Προεπισκόπηση παραμέτρων", "Просмотр параметров", "Voorbeeld parameters", "Förhandsgranska parametrar", "Podgląd parametrów"},
    /*  38 */ {"Quality", "Qualità", "Qualität", "Calidad", "Qualité", "Qualidade", "Ποιότητα", "Качество", "Kwaliteit", "Kvalitet", "Jakość"},
    /*  39 */ {"DCT method", "Metodo DCT", "DCT-Methode", "Método DCT", "Méthode DCT", "Método DCT", "Μέθοδος DCT", "Метод DCT", "DCT-methode", "DCT-metod", "Metoda DCT"},
    /*  40 */ {"Smoothing factor", "Fattore di smussatura", "Glättungsfaktor", "Factor de suavizado", "Facteur de lissage", "Fator de suavização", "Συντελεστής εξομάλυνσης", "Коэффициент сглаживания", "Afvlakkingsfactor", "Utjämningsfaktor", "Współczynnik wygładzania"},
    /*  41 */ {"Gray scale", "Scala di grigi", "Graustufen", "Escala de grises", "Niveaux de gris", "Escala de cinza", "Κλίμακα του γκρι", "Оттенки серого", "Grijswaarden", "Gråskala", "Skala szarości"},
    /*  42 */ {"Optimal Huffman", "Huffman ottimale", "Optimales Huffman", "Huffman óptimo", "Huffman optimal", "Huffman ótimo", "Βέλτιστο Huffman", "Оптимальный Хаффман", "Optimale Huffman", "Optimal Huffman", "Optymalny Huffman"},
    /*  43 */ {"Original size", "Dimensione originale", "Originalgröße", "Tamaño original", "Taille originale", "Tamanho original", "Αρχικό μέγεθος", "Исходный размер", "Oorspronkelijke grootte", "Ursprunglig storlek", "Rozmiar oryginalny"},
    /*  44 */ {"Compressed size", "Dimensione compressa", "Komprimierte Größe", "Tamaño comprimido", "Taille compressée", "Tamanho comprimido", "Συμπιεσμένο μέγεθος", "Сжатый размер", "Gecomprimeerde grootte", "Komprimerad storlek", "Rozmiar po kompresji"},
    /*  45 */ {"Advanced", "Avanzate", "Erweitert", "Avanzado", "Avancé", "Avançado", "Για προχωρημένους", "Дополнительно", "Geavanceerd", "Avancerat", "Zaawansowane"},
    /*  46 */ {"Progressive", "Progressivo", "Progressiv", "Progresivo", "Progressif", "Progressivo", "Προοδευτική", "Прогрессивный", "Progressief", "Progressiv", "Progresywny"},
    /*  47 */ {"Compression", "Compressione", "Komprimierung", "Compresión", "Compression", "Compressão", "Συμπίεση", "Сжатие", "Compressie", "Komprimering", "Kompresja"},
    /*  48 */ {"Image index", "Indice immagine", "Bildindex", "Índice de imagen", "Index de l'image", "Índice da imagem", "Δείκτης εικόνας", "Номер изображения", "Afbeeldingsindex", "Bildindex", "Indeks obrazu"},
    /*  49 */ {"Photometric", "Fotometria", "Photometrisch", "Fotométrica", "Photométrie", "Fotométrica", "Φωτομετρική", "Фотометрия", "Fotometrisch", "Fotometrisk", "Fotometria"},
    /*  50 */ {"Scanned document info", "Informazioni documento acquisito", "Angaben zum gescannten Dokument", "Información del documento escaneado", "Informations sur le document numérisé", "Informações do documento digitalizado", "Πληροφορίες σαρωμένου εγγράφου", "Сведения о сканированном документе", "Gegevens gescand document", "Information om skannat dokument", "Informacje o zeskanowanym dokumencie"},
    /*  51 */ {"Name", "Nome", "Name", "Nombre", "Nom", "Nome", "Όνομα", "Имя", "Naam", "Namn", "Nazwa"},
    /*  52 */ {"Description", "Descrizione", "Beschreibung", "Descripción", "Description", "Descrição", "Περιγραφή", "Описание", "Beschrijving", "Beskrivning", "Opis"},
    /*  53 */ {"Page name", "Nome pagina", "Seitenname", "Nombre de página", "Nom de la page", "Nome da página", "Όνομα σελίδας", "Имя страницы", "Paginanaam", "Sidnamn", "Nazwa strony"},
    /*  54 */ {"Page number", "Numero pagina", "Seitennummer", "Número de página", "Numéro de page", "Número da página", "Αριθμός σελίδας", "Номер страницы", "Paginanummer", "Sidnummer", "Numer strony"},
    /*  55 */ {"of", "di", "von", "de", "sur", "de", "από", "из", "van", "av", "z"},
    /*  56 */ {"Horiz. Position (inch)", "Posizione orizz. (pollici)", "Horiz. Position (Zoll)", "Posición horiz. (pulgadas)", "Position horiz. (pouces)", "Posição horiz. (polegadas)", "Οριζ. θέση (ίντσες)", "Гориз. позиция (дюймы)", "Horiz. positie (inch)", "Horis. position (tum)", "Poz. pozioma (cale)"},
    /*  57 */ {"Vert. Position (inch)", "Posizione vert. (pollici)", "Vert. Position (Zoll)", "Posición vert. (pulgadas)", "Position vert. (pouces)", "Posição vert. (polegadas)", "Κατακ. θέση (ίντσες)", "Верт. позиция (дюймы)", "Vert. positie (inch)", "Vert. position (tum)", "Poz. pionowa (cale)"},
    /*  58 */ {"Colors", "Colori", "Farben", "Colores", "Couleurs", "Cores", "Χρώματα", "Цвета", "Kleuren", "Färger", "Kolory"},
    /*  59 */ {"Transparent", "Trasparente", "Transparent", "Transparente", "Transparent", "Transparente", "Διαφανές", "Прозрачный", "Transparant", "Genomskinlig", "Przezroczysty"},
    /*  60 */ {"Transparent color", "Colore trasparente", "Transparente Farbe", "Color transparente", "Couleur transparente", "Cor transparente", "Διαφανές χρώμα", "Прозрачный цвет", "Transparante kleur", "Genomskinlig färg", "Kolor przezroczysty"},
    /*  61 */ {"Interlaced", "Interlacciato", "Interlaced", "Entrelazado", "Entrelacé", "Entrelaçado", "Πεπλεγμένο", "Чересстрочный", "Interlaced", "Sammanflätad", "Z przeplotem"},
    /*  62 */ {"Background", "Sfondo", "Hintergrund", "Fondo", "Arrière-plan", "Fundo", "Φόντο", "Фон", "Achtergrond", "Bakgrund", "Tło"},
    /*  63 */ {"Horiz. Position", "Posizione orizz.", "Horiz. Position", "Posición horiz.", "Position horiz.", "Posição horiz.", "Οριζ. θέση", "Гориз. позиция", "Horiz. positie", "Horis. position", "Poz. pozioma"},
    /*  64 */ {"Vert. Position", "Posizione vert.", "Vert. Position", "Posición vert.", "Position vert.", "Posição vert.", "Κατακ. θέση", "Верт. позиция", "Vert. positie", "Vert. position", "Poz. pionowa"},
    /*  65 */ {"Delay time", "Tempo di ritardo", "Verzögerungszeit", "Tiempo de retardo", "Délai", "Tempo de atraso", "Χρόνος καθυστέρησης", "Время задержки", "Vertragingstijd", "Fördröjning", "Czas opóźnienia"},
    /*  66 */ {"Filter", "Filtro", "Filter", "Filtro", "Filtre", "Filtro", "Φίλτρο", "Фильтр", "Filter", "Filter", "Filtr"},
    /*  67 */ {"Wave", "Onda", "Welle", "Onda", "Onde", "Onda", "Κύμα", "Волна", "Golf", "Våg", "Fala"},
    /*  68 */ {"Amplitude", "Ampiezza", "Amplitude", "Amplitud", "Amplitude", "Amplitude", "Πλάτος ταλάντωσης", "Амплитуда", "Amplitude", "Amplitud", "Amplituda"},
    /*  69 */ {"Wave length", "Lunghezza d'onda", "Wellenlänge", "Longitud de onda", "Longueur d'onde", "Comprimento de onda", "Μήκος κύματος", "Длина волны", "Golflengte", "Våglängd", "Długość fali"},
    /*  70 */ {"Phase", "Fase", "Phase", "Fase", "Phase", "Fase", "Φάση", "Фаза", "Fase", "Fas", "Faza"},
    /*  71 */ {"Reflective", "Riflettente", "Reflektierend", "Reflectante", "Réfléchissant", "Refletivo", "Ανακλαστικό", "Отражение", "Reflecterend", "Reflekterande", "Z odbiciem"},
    /*  72 */ {"User filter", "Filtro utente", "Benutzerfilter", "Filtro de usuario", "Filtre utilisateur", "Filtro do usuário", "Φίλτρο χρήστη", "Пользовательский фильтр", "Gebruikersfilter", "Användarfilter", "Filtr użytkownika"},
    /*  73 */ {"Morphing filters", "Filtri morfologici", "Morphologische Filter", "Filtros morfológicos", "Filtres morphologiques", "Filtros morfológicos", "Μορφολογικά φίλτρα", "Морфологические фильтры", "Morfologische filters", "Morfologiska filter", "Filtry morfologiczne"},
    /*  74 */ {"Window size", "Dimensione finestra", "Fenstergröße", "Tamaño de ventana", "Taille de la fenêtre", "Tamanho da janela", "Μέγεθος παραθύρου", "Размер окна", "Venstergrootte", "Fönsterstorlek", "Rozmiar okna"},
    /*  75 */ {"Maximum", "Massimo", "Maximum", "Máximo", "Maximum", "Máximo", "Μέγιστο", "Максимум", "Maximum", "Maximum", "Maksimum"},
    /*  76 */ {"Minimum", "Minimo", "Minimum", "Mínimo", "Minimum", "Mínimo", "Ελάχιστο", "Минимум", "Minimum", "Minimum", "Minimum"},
    /*  77 */ {"Opening", "Apertura", "Öffnung", "Apertura", "Ouverture", "Abertura", "Άνοιγμα", "Размыкание", "Opening", "Öppning", "Otwarcie"},
    /*  78 */ {"Closing", "Chiusura", "Schließung", "Cierre", "Fermeture", "Fechamento", "Κλείσιμο", "Замыкание", "Sluiting", "Slutning", "Zamknięcie"},
    /*  79 */ {"Rotate", "Ruota", "Drehen", "Girar", "Faire pivoter", "Girar", "Περιστροφή", "Повернуть", "Draaien", "Rotera", "Obróć"},
    /*  80 */ {"Flip", "Capovolgi", "Spiegeln", "Voltear", "Retourner", "Inverter", "Αναστροφή", "Отразить", "Spiegelen", "Vänd", "Odwróć"},
    /*  81 */ {"Horizontal", "Orizzontale", "Horizontal", "Horizontal", "Horizontal", "Horizontal", "Οριζόντια", "По горизонтали", "Horizontaal", "Vågrätt", "Poziomo"},
    /*  82 */ {"Vertical", "Verticale", "Vertikal", "Vertical", "Vertical", "Vertical", "Κατακόρυφα", "По вертикали", "Verticaal", "Lodrätt", "Pionowo"},
    /*  83 */ {"Frequency domain image", "Immagine nel dominio della frequenza", "Bild im Frequenzbereich", "Imagen en el dominio de la frecuencia", "Image dans le domaine fréquentiel", "Imagem no domínio da frequência", "Εικόνα στο πεδίο συχνοτήτων", "Изображение в частотной области", "Afbeelding in frequentiedomein", "Bild i frekvensdomänen", "Obraz w dziedzinie częstotliwości"},
    /*  84 */ {"Select the region to clean", "Selezionare la regione da pulire", "Zu bereinigenden Bereich auswählen", "Seleccione la región a limpiar", "Sélectionnez la zone à nettoyer", "Selecione a região a limpar", "Επιλέξτε την περιοχή προς καθαρισμό", "Выберите область для очистки", "Selecteer het gebied om op te schonen", "Markera området som ska rensas", "Zaznacz obszar do wyczyszczenia"},
    /*  85 */ {"Clear", "Cancella", "Löschen", "Borrar", "Effacer", "Limpar", "Απαλοιφή", "Очистить", "Wissen", "Rensa", "Wyczyść"},
    /*  86 */ {"Reset", "Ripristina", "Zurücksetzen", "Restablecer", "Réinitialiser", "Redefinir", "Επαναφορά", "Сбросить", "Herstellen", "Återställ", "Resetuj"},
    /*  87 */ {"Animate", "Anima", "Animieren", "Animar", "Animer", "Animar", "Κίνηση", "Анимировать", "Animeren", "Animera", "Animuj"},
    /*  88 */ {"Load filter", "Carica filtro", "Filter laden", "Cargar filtro", "Charger un filtre", "Carregar filtro", "Φόρτωση φίλτρου", "Загрузить фильтр", "Filter laden", "Läs in filter", "Wczytaj filtr"},
    /*  89 */ {"Save filter", "Salva filtro", "Filter speichern", "Guardar filtro", "Enregistrer le filtre", "Salvar filtro", "Αποθήκευση φίλτρου", "Сохранить фильтр", "Filter opslaan", "Spara filter", "Zapisz filtr"},
    /*  90 */ {"Bump map", "Mappa a rilievo", "Bump-Map", "Mapa de relieve", "Placage de relief", "Mapa de relevo", "Χάρτης ανάγλυφου", "Карта рельефа", "Reliëfkaart", "Reliefkarta", "Mapa wypukłości"},
    /*  91 */ {"Print", "Stampa", "Drucken", "Imprimir", "Imprimer", "Imprimir", "Εκτύπωση", "Печать", "Afdrukken", "Skriv ut", "Drukuj"},
    /*  92 */ {"Margins", "Margini", "Ränder", "Márgenes", "Marges", "Margens", "Περιθώρια", "Поля", "Marges", "Marginaler", "Marginesy"},
    /*  93 */ {"inches", "pollici", "Zoll", "pulgadas", "pouces", "polegadas", "ίντσες", "дюймы", "inch", "tum", "cale"},
    /*  94 */ {"Right", "Destra", "Rechts", "Derecha", "Droite", "Direita", "Δεξιά", "Справа", "Rechts", "Höger", "Od prawej"},
    /*  95 */ {"Bottom", "Basso", "Unten", "Abajo", "Bas", "Inferior", "Κάτω", "Снизу", "Onder", "Nederkant", "Od dołu"},
    /*  96 */ {"Position", "Posizione", "Position", "Posición", "Position", "Posição", "Θέση", "Положение", "Positie", "Position", "Położenie"},
    /*  97 */ {"Size", "Dimensione", "Größe", "Tamaño", "Taille", "Tamanho", "Μέγεθος", "Размер", "Grootte", "Storlek", "Rozmiar"},
    /*  98 */ {"Normal", "Normale", "Normal", "Normal", "Normal", "Normal", "Κανονικό", "Обычный", "Normaal", "Normal", "Normalny"},
    /*  99 */ {"Fit to page", "Adatta alla pagina", "An Seite anpassen", "Ajustar a la página", "Ajuster à la page", "Ajustar à página", "Προσαρμογή στη σελίδα", "По размеру страницы", "Aanpassen aan pagina", "Anpassa till sidan", "Dopasuj do strony"},
    /* 100 */ {"Stretch to page", "Estendi alla pagina", "Auf Seite strecken", "Estirar a la página", "Étirer sur la page", "Esticar à página", "Τέντωμα στη σελίδα", "Растянуть на страницу", "Uitrekken tot pagina", "Sträck ut till sidan", "Rozciągnij na stronę"},
    /* 101 */ {"Specified size", "Dimensione specificata", "Angegebene Größe", "Tamaño especificado", "Taille spécifiée", "Tamanho especificado", "Καθορισμένο μέγεθος", "Заданный размер", "Opgegeven grootte", "Angiven storlek", "Określony rozmiar"},
    /* 102 */ {"Gamma correction", "Correzione gamma", "Gammakorrektur", "Corrección gamma", "Correction gamma", "Correção gama", "Διόρθωση γάμμα", "Гамма-коррекция", "Gammacorrectie", "Gammakorrigering", "Korekcja gamma"},
    /* 103 */ {"Value", "Valore", "Wert", "Valor", "Valeur", "Valor", "Τιμή", "Значение", "Waarde", "Värde", "Wartość"},
    /* 104 */ {"Print Setup", "Imposta stampa", "Druckeinrichtung", "Configurar impresión", "Configuration de l'impression", "Configurar impressão", "Ρύθμιση εκτύπωσης", "Параметры печати", "Afdrukinstellingen", "Utskriftsformat", "Ustawienia wydruku"},
    /* 105 */ {"Left Margin", "Margine sinistro", "Linker Rand", "Margen izquierdo", "Marge gauche", "Margem esquerda", "Αριστερό περιθώριο", "Левое поле", "Linkermarge", "Vänstermarginal", "Lewy margines"},
    /* 106 */ {"Top Margin", "Margine superiore", "Oberer Rand", "Margen superior", "Marge haute", "Margem superior", "Επάνω περιθώριο", "Верхнее поле", "Bovenmarge", "Övre marginal", "Górny margines"},
    /* 107 */ {"Right Margin", "Margine destro", "Rechter Rand", "Margen derecho", "Marge droite", "Margem direita", "Δεξί περιθώριο", "Правое поле", "Rechtermarge", "Högermarginal", "Prawy margines"},
    /* 108 */ {"Bottom Margin", "Margine inferiore", "Unterer Rand", "Margen inferior", "Marge basse", "Margem inferior", "Κάτω περιθώριο", "Нижнее поле", "Ondermarge", "Nedre marginal", "Dolny margines"},
    /* 109 */ {"Location/size", "Posizione/dimensione", "Position/Größe", "Posición/tamaño", "Position/taille", "Posição/tamanho", "Θέση/μέγεθος", "Положение/размер", "Positie/grootte", "Placering/storlek", "Położenie/rozmiar"},
    /* 110 */ {"Top Left", "In alto a sinistra", "Oben links", "Arriba a la izquierda", "En haut à gauche", "Superior esquerdo", "Πάνω αριστερά", "Сверху слева", "Linksboven", "Övre vänster", "Lewy górny"},
    /* 111 */ {"Top Center", "In alto al centro", "Oben Mitte", "Arriba al centro", "En haut au centre", "Superior central", "Πάνω στο κέντρο", "Сверху по центру", "Midden boven", "Övre mitten", "Środkowy górny"},
    /* 112 */ {"Top Right", "In alto a destra", "Oben rechts", "Arriba a la derecha", "En haut à droite", "Superior direito", "Πάνω δεξιά", "Сверху справа", "Rechtsboven", "Övre höger", "Prawy górny"},
    /* 113 */ {"Center Left", "Al centro a sinistra", "Mitte links", "Centro a la izquierda", "Au centre à gauche", "Centro esquerdo", "Κέντρο αριστερά", "По центру слева", "Midden links", "Mitten vänster", "Lewy środkowy"},
    /* 114 */ {"Center", "Centro", "Mitte", "Centro", "Centre", "Centro", "Κέντρο", "По центру", "Midden", "Mitten", "Środek"},
    /* 115 */ {"Center Right", "Al centro a destra", "Mitte rechts", "Centro a la derecha", "Au centre à droite", "Centro direito", "Κέντρο δεξιά", "По центру справа", "Midden rechts", "Mitten höger", "Prawy środkowy"},
    /* 116 */ {"Bottom Left", "In basso a sinistra", "Unten links", "Abajo a la izquierda", "En bas à gauche", "Inferior esquerdo", "Κάτω αριστερά", "Снизу слева", "Linksonder", "Nedre vänster", "Lewy dolny"},
    /* 117 */ {"Bottom Center", "In basso al centro", "Unten Mitte", "Abajo al centro", "En bas au centre", "Inferior central", "Κάτω στο κέντρο", "Снизу по центру", "Midden onder", "Nedre mitten", "Środkowy dolny"},
    /* 118 */ {"Bottom Right", "In basso a destra", "Unten rechts", "Abajo a la derecha", "En bas à droite", "Inferior direito", "Κάτω δεξιά", "Снизу справа", "Rechtsonder", "Nedre höger", "Prawy dolny"},
    /* 119 */ {"Close", "Chiudi", "Schließen", "Cerrar", "Fermer", "Fechar", "Κλείσιμο", "Close", "Sluiten", "Stäng", "Zamknij"},
    /* 120 */ {"Apply", "Applica", "Anwenden", "Aplicar", "Appliquer", "Aplicar", "Apply", "Apply", "Toepassen", "Applicera", "Zastosuj"},
    /* 121 */ {"Measure Units", "Unità di misura", "Maßeinheiten", "Unidades de medida", "Unités de mesure", "Unidades de medida", "Μονάδες μέτρησης", "Единицы измерения", "Maateenheden", "Måttenheter", "Jednostki miary"},
    /* 122 */ {"Units", "Unità", "Einheiten", "Unidades", "Unités", "Unidades", "Μονάδες", "Единицы", "Eenheden", "Enheter", "Jednostki"},
    /* 123 */ {"Rate", "Qualità", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", nullptr},
};
// clang-format on

using TWordTable = std::array<std::string, size_t(kTableLanguages) * kLocalizedWordCount>;

// Lays the table out language-major, with entry (Language, Index) at (Language - msEnglish) *
// kLocalizedWordCount + Index, the same formula Entry uses. Languages run msEnglish to msPolish
// inclusive, one per column of kWords. A nullptr cell is skipped, so whatever that entry held
// before stays. Rows past msPolish are never written here.
void FillTable(TWordTable& Table) {
  for (Integer Language = msEnglish; Language <= msPolish; ++Language)
    for (Integer Index = 0; Index < kLocalizedWordCount; ++Index)
      if (const char* Word = kWords[Index][Language - msEnglish])
        Table[size_t(Language - msEnglish) * kLocalizedWordCount + size_t(Index)] = Word;
}

TWordTable& Table() {
  // A function-local static builds the table on first use, so look-ups and SetLocalizedWord work
  // even before InitLocalizedWords is called. C++ runs this initialiser only once, even if several
  // threads arrive together.
  static TWordTable Words = [] {
    // Every string starts empty, which is how GetLocalizedWord tells an unfilled entry from a
    // filled one.
    TWordTable T;
    FillTable(T);
    return T;
  }();
  return Words;
}

// Bounds are inclusive for the language and half-open for the index. GetLocalizedWord resolves
// msSystem before this check, while SetLocalizedWord passes its language as given.
bool InTable(Integer Language, Integer Index) {
  return Language >= msEnglish && Language <= msUser && Index >= 0 && Index < kLocalizedWordCount;
}

// Does no bounds check, so callers test InTable first. The result is a reference into the shared
// table, so a write through it is seen by every later look-up.
std::string& Entry(Integer Language, Integer Index) {
  return Table()[size_t(Language - msEnglish) * kLocalizedWordCount + size_t(Index)];
}

// The row of the user's language: the languages the table translates and
// that the locale names by their primary language; English otherwise.
TMsgLanguage SystemLanguage() {
  // The first matching pair wins. English needs no pair because it is the fallback. Swedish and
  // Polish have columns but no pair here, so a Swedish or Polish locale reads the English row.
  static constexpr std::pair<WORD, TMsgLanguage> kRows[] = {
      {LANG_GERMAN, msGerman},         {LANG_GREEK, msGreek},     {LANG_SPANISH, msSpanish},
      {LANG_FRENCH, msFrench},         {LANG_ITALIAN, msItalian}, {LANG_DUTCH, msDutch},
      {LANG_PORTUGUESE, msPortuguese}, {LANG_RUSSIAN, msRussian},
  };
  // Only the primary language is compared, so every regional variant of a language maps to the
  // same row.
  const WORD Language = SysLocale().PriLangID;
  for (auto [Id, Row] : kRows)
    if (Id == Language) return Row;
  return msEnglish;
}

}  // namespace

// Rewrites every entry that has a word in kWords, which undoes earlier SetLocalizedWord changes to
// those entries. Entries whose cell is nullptr, and all rows past msPolish, are left as they are,
// so custom text set there survives this call.
void InitLocalizedWords() { FillTable(Table()); }

void SetLocalizedWord(TMsgLanguage Language, Integer Index, const std::string& Text) {
  // An out-of-range language or index is ignored without notice. Setting empty Text makes the
  // entry fall back to English. Changing an English entry changes the fallback for every language
  // that leaves that word empty.
  if (InTable(Language, Index)) Entry(Language, Index) = Text;
}

std::string GetLocalizedWord(Integer Index, TMsgLanguage Language) {
  // The locale is read again on each msSystem call; nothing is cached.
  if (Language == msSystem) Language = SystemLanguage();
  // Out-of-range arguments give an empty string, not the English word.
  if (!InTable(Language, Index)) return "";
  const std::string& Word = Entry(Language, Index);
  // Only one level of fallback. Example: index 123 for msPolish has a nullptr cell, so the Polish
  // entry is empty and "Rate" comes from English. If the English entry were also empty, the result
  // would be empty.
  return Word.empty() ? Entry(msEnglish, Index) : Word;
}

}  // namespace imaging
